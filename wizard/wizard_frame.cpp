#include "wizard/wizard_frame.h"

#include <algorithm>

#include "wizard/page_registry.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
bool isSlotId(int dialogId) {
    return std::ranges::find(kPageSlotIds, dialogId) != std::end(kPageSlotIds);
}
}  // namespace

QRect screenRectOf(const QWidget& window) {
    return QRect(window.frameGeometry().topLeft(), window.size());
}

void placeAt(QWidget& window, const QRect& rect) {
    window.setFixedSize(rect.size());
    window.move(rect.topLeft());
}

WizardFramePage::WizardFramePage(WizardContext& context, int dialogId)
    : WizardPage(context, dialogId, nullptr) {
    context.frame = this;
}

WizardFramePage::~WizardFramePage() {
    // Pages still alive go with page 1, before the context they refer to.
    slots_.clear();
    if (context().frame == this) context().frame = nullptr;
}

int WizardFramePage::run() {
    if (!initialise()) return 0;
    return exec();
}

WizardPage* WizardFramePage::livePage(int dialogId) const {
    if (dialogId == this->dialogId()) return const_cast<WizardFramePage*>(this);
    const auto it = slots_.find(dialogId);
    return it == slots_.end() ? nullptr : it->second.get();
}

WizardPage* WizardFramePage::currentPage() const {
    for (const auto& [id, page] : slots_) {
        if (page->isVisible()) return page.get();
    }
    return const_cast<WizardFramePage*>(this);
}

WizardPage* WizardFramePage::getPage(int dialogId) {
    if (WizardPage* page = livePage(dialogId)) return page;
    if (!isSlotId(dialogId)) return nullptr;
    const PageFactory* factory = context().registry.find(dialogId);
    if (!factory) return nullptr;
    std::unique_ptr<WizardPage> page = (*factory)(context(), this);
    if (!page || !page->isBuilt() || !page->initialise()) return nullptr;
    WizardPage* created = page.get();
    slots_[dialogId] = std::move(page);
    return created;
}

void WizardFramePage::closePage(int dialogId) {
    if (dialogId == this->dialogId()) {
        done(1);
        return;
    }
    slots_.erase(dialogId);
}

void WizardFramePage::closeAll() {
    for (const int id : kPageSlotIds) closePage(id);
    closePage(this->dialogId());
}

bool WizardFramePage::event(QEvent* event) {
    if (event->type() == PageCommandEvent::kType) {
        const auto* command = static_cast<PageCommandEvent*>(event);
        carryOut(command->sourceDialogId(), command->command());
        return true;
    }
    return WizardPage::event(event);
}

void WizardFramePage::carryOut(int sourceId, PageCommand command) {
    switch (command) {
        case PageCommand::Exit:
            closeAll();
            return;
        case PageCommand::Follow:
            follow(sourceId);
            return;
        default:
            break;
    }
    const std::optional<int> destination = destinationOf(sourceId, command);
    if (!destination) return;
    // Only Next leaves page 1 standing beneath the next page.
    const bool keepSource = command == PageCommand::Next && sourceId == dialogId();
    moveToPage(sourceId, *destination, keepSource);
}

void WizardFramePage::moveToPage(int sourceId, int destinationId, bool keepSource) {
    WizardPage* source = getPage(sourceId);
    WizardPage* destination = getPage(destinationId);
    if (!source || !destination) return;
    const QRect rect = screenRectOf(*source);
    if (!keepSource) closePage(sourceId);
    placeAt(*destination, rect);
    destination->show();
    destination->raise();
    destination->activateWindow();
}

// Page 1 keeps to the rectangle of the visible page, beneath it. A page that is no longer
// alive is not made again just to be followed.
void WizardFramePage::follow(int sourceId) {
    WizardPage* source = livePage(sourceId);
    if (!source || source == this) return;
    placeAt(*this, screenRectOf(*source));
}

}  // namespace tarvel
