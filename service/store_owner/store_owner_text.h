// The text of the lock file (store_owner.h).
#pragma once

#include <string>

#include "store_owner.h"

namespace talvo {

std::string OwnerText(long pid, const std::string &api_url);
StoreOwner ParseOwnerText(const std::string &text);

} // namespace talvo
