#pragma once
#include <QEvent>
#include <cstdint>

namespace tarvel {

// What a page asks of the wizard frame. Pages never call each other: they post one of
// these to page 1, which looks up the destination and switches pages.
enum class PageCommand : std::uint8_t {
    Next = 1,
    Back = 2,
    Exit = 3,
    UpdateNoDisplay = 4,
    Incompatible = 5,
    UpdateFailed = 6,
    ConnectNoDisplay = 7,
    Follow = 8,
};

// The page-command message (in Windows terms WM_USER + 10, 0x040A), posted, never sent, so that a
// page's handler has returned before the frame destroys that page.
class PageCommandEvent : public QEvent {
  public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x0A);

    PageCommandEvent(int sourceDialogId, PageCommand command)
        : QEvent(kType), sourceDialogId_(sourceDialogId), command_(command) {}

    int sourceDialogId() const { return sourceDialogId_; }
    PageCommand command() const { return command_; }

  private:
    int sourceDialogId_;
    PageCommand command_;
};

}  // namespace tarvel
