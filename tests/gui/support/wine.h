#pragma once

namespace tarvel::test {

// True when this Windows program runs under Wine, told by the export Wine's ntdll has and
// Windows' has not; false on Windows and on every other system.
bool runningUnderWine();

}  // namespace tarvel::test
