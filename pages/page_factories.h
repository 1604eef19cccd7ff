#pragma once

namespace tarvel {

class PageRegistry;

// Registers the nine pages page 1 creates on demand.
void registerPages(PageRegistry& registry);

}  // namespace tarvel
