// The service runs on Linux only; on Windows no folder has an owner.
#include "store_owner.h"

namespace talvo {

std::optional<StoreOwner> FindStoreOwner(const std::string &) { return std::nullopt; }

} // namespace talvo
