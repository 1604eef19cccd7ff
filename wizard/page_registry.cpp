#include "wizard/page_registry.h"

namespace tarvel {

void PageRegistry::add(int dialogId, PageFactory factory) {
    factories_[dialogId] = std::move(factory);
}

const PageFactory* PageRegistry::find(int dialogId) const {
    const auto it = factories_.find(dialogId);
    return it == factories_.end() ? nullptr : &it->second;
}

}  // namespace tarvel
