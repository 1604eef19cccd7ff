#pragma once
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace tarvel {

class WizardPage;
struct WizardContext;

// Makes the page object of one dialog, as a window owned by `frame`. May return nullptr
// when the page cannot be made.
using PageFactory =
    std::function<std::unique_ptr<WizardPage>(WizardContext& context, QWidget* frame)>;

// The page classes by dialog id, filled by the pages at start-up so that the frame does not
// depend on them.
class PageRegistry {
  public:
    void add(int dialogId, PageFactory factory);
    const PageFactory* find(int dialogId) const;

  private:
    std::map<int, PageFactory> factories_;
};

}  // namespace tarvel
