#include "tests/gui/support/wizard_harness.h"

#include <QCoreApplication>
#include <QTest>
#include <deque>
#include <map>

#include "app/application.h"
#include "pages/page_configuration.h"
#include "pages/page_factories.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"

namespace tarvel::test {

namespace {

void registerPlainPages(PageRegistry& registry, int& pagesMade) {
    for (const int id : kPageSlotIds) {
        registry.add(id, [id, &pagesMade](WizardContext& context, QWidget* frame) {
            ++pagesMade;
            return std::make_unique<WizardPage>(context, id, frame);
        });
    }
}

// The offscreen platform cannot raise windows and says so at every page move.
QtMessageHandler forwardMessage = nullptr;
void dropRaiseNotices(QtMsgType type, const QMessageLogContext& where, const QString& text) {
    if (text == QLatin1String("This plugin does not support raise()")) return;
    if (forwardMessage) forwardMessage(type, where, text);
}

}  // namespace

WizardHarness::WizardHarness(PageSet pages)
    : context{session,           config.links,          browser, registry,
              tracingPortOpener, portOpener.resolver(), clock},
      pageSet(pages) {
    static const bool installed = [] {
        forwardMessage = qInstallMessageHandler(dropRaiseNotices);
        return true;
    }();
    (void)installed;
    if (pages == PageSet::Real) {
        registerPages(registry);
    } else {
        registerPlainPages(registry, pagesMade);
    }
}

WizardHarness::~WizardHarness() = default;

WizardFramePage& WizardHarness::showFrame() {
    clock = SystemClock(timeScaleFromEnvironment());
    portOpener = SystemPortOpener(PortResolver(config.portMap));
    if (pageSet == PageSet::Real) {
        frame = std::make_unique<CPAGE1>(context);
    } else {
        frame = std::make_unique<WizardFramePage>(context, kConfigurationPageId);
    }
    frame->initialise();
    frame->show();
    settle();
    return *frame;
}

void WizardHarness::post(int source, PageCommand command) {
    QCoreApplication::postEvent(frame.get(), new PageCommandEvent(source, command));
    settle();
}

bool WizardHarness::goTo(int dialogId) {
    for (const auto& [source, command] : pathTo(dialogId)) post(source, command);
    return current() && current()->dialogId() == dialogId;
}

WizardPage* WizardHarness::current() const {
    return frame ? frame->currentPage() : nullptr;
}

int WizardHarness::currentDialogId() const {
    return current() ? current()->dialogId() : 0;
}

void WizardHarness::pressNext() {
    QTest::mouseClick(current()->nextButton(), Qt::LeftButton);
    settle();
}

WizardOnPage1::WizardOnPage1(const std::string& imageFolder, const std::string& imageFileName,
                             std::uint8_t portIndex, const std::map<int, std::string>& devices) {
    for (const auto& [number, device] : devices) harness.config.portMap[number] = device;
    harness.session.settings.imageFolder = imageFolder;
    harness.session.settings.imageFileName = imageFileName;
    harness.session.settings.portIndex = portIndex;
    page1 = static_cast<CPAGE1*>(&harness.showFrame());
}

std::vector<std::pair<int, PageCommand>> pathTo(int dialogId) {
    // Breadth-first over the transition table from page 1.
    std::map<int, std::pair<int, PageCommand>> cameFrom;
    std::deque<int> queue{kConfigurationPageId};
    while (!queue.empty() && !cameFrom.contains(dialogId)) {
        const int at = queue.front();
        queue.pop_front();
        for (const PageTransition& t : pageTransitions()) {
            if (t.source != at || t.destination == kConfigurationPageId ||
                cameFrom.contains(t.destination))
                continue;
            cameFrom[t.destination] = {t.source, t.command};
            queue.push_back(t.destination);
        }
    }
    std::vector<std::pair<int, PageCommand>> path;
    for (int at = dialogId; cameFrom.contains(at); at = cameFrom[at].first) {
        path.insert(path.begin(), cameFrom[at]);
    }
    return path;
}

void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace tarvel::test
