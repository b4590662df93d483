// The group store: a count and one object per group name in list order.
#include <new>
#include <string>
#include <vector>

#include "core/json_schema.h"
#include "core/log.h"
#include "core/stores.h"
#include "core/text.h"

// Log lines from this file appear under this unit name.
#define KORVEL_LOG_UNIT "TALVOMgr"

namespace korvel {
namespace {

struct GroupStoreHead {
    int32_t Group_Num;
};
// One array element; Group_Name is also the key ReadStoreEntries checks, so an entry without it is
// skipped.
struct GroupSlot {
    char Group_Name[kGroupNameSize];
};
using GroupStoreImage = StoreImage<GroupStoreHead, GroupSlot>;

using namespace schema;

const JsonFieldDesc kGroupFields[] = {
    JM_TEXT(GroupSlot, Group_Name, "Group_Name", JSONMAP_OPTIONAL),
    JM_END,
};

// Count 0 gives the head-only table used for the first pass and for an empty list; a larger count
// adds the "Groups" array.
auto GroupStoreTable(size_t count) {
    const std::array<JsonFieldDesc, 1> head = {JM_INT(GroupStoreHead, Group_Num, "Group_Num", JSONMAP_OPTIONAL)};
    return StoreTable(head, GroupStoreImage::ArrayField("Groups", kGroupFields, count), count);
}

} // namespace

int Stores::LoadGroups() {
    GroupStoreHead head{};
    // With no readable file, an empty group store is written. An existing bad file was marked, so
    // a copy of it is kept first.
    if (!ReadStoreHead(group_file_, GroupStoreTable(0).data(), &head)) {
        SaveGroups();
        return 0;
    }
    if (head.Group_Num < 1) return 0;

    // The head holds only the count, so there is nothing to apply from the full read.
    EntriesRead read = ReadStoreEntries<GroupStoreHead>(
        group_file_, head.Group_Num, &GroupSlot::Group_Name, GroupStoreTable, [](const GroupStoreHead &) {},
        [this](GroupSlot &slot) {
            // Any nonzero result from Add counts as a refusal: the file is marked and
            // ZR_QM_ERR_GROUP becomes the result.
            if (groups_.Add(slot.Group_Name) == 0) return 0;
            KLOG("[%s]:[%d] add device group to list failed.");
            return ZR_QM_ERR_GROUP;
        });
    // A failed read or refusal wins, then any missing entries give -1; otherwise 0.
    return read.result != 0 ? read.result : read.missing > 0 ? -1 : 0;
}

int Stores::WriteGroups() {
    return group_file_.Save([this](const char *name) {
        std::vector<GroupSlot> slots;
        try {
            std::vector<std::string> names = groups_.Names();
            slots.resize(names.size());
            for (size_t i = 0; i < names.size(); ++i) CopyText(slots[i].Group_Name, names[i].c_str());
        } catch (const std::bad_alloc &) {
            LogImageAllocationFailed();
            // A nonzero result, so Save marks the file unsaved and it is written again later.
            return ZR_QM_ERR_NO_MEMORY;
        }
        // Group_Num comes from the slots, so the count always matches the written array.
        GroupStoreHead head{static_cast<int32_t>(slots.size())};
        return WriteStoreImage(name, head, slots, GroupStoreTable);
    });
}

} // namespace korvel
