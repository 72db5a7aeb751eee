// The registry of descriptor tables.
#include "pack/descriptors.h"

#include "base/process_state.h"

#include "pack/pack_error.h"

namespace trl {

// The field order is fixed: the dump in pack_dump.cpp masks field 2, the third CH[50], of this
// record as the password.
const rpi_field kLoginRecordFields[6] = {{CH, 50}, {CH, 50}, {CH, 50}, {CH, 50}, {SH, 0}, {CH, 500}};
const rpi_struct kLoginRecordStruct = {6, kLoginRecordFields};

namespace {

constexpr int kSlots = 4;
// Slot k - 1 holds group k. Every slot starts null, so a look-up before registration finds
// nothing.
const rpi_group *g_groups[kSlots] = {};

}  // namespace

int rpi_register_group(const rpi_group *group) {
  if (!group) return 0;
  // Only the low 8 bits count, so group 257 lands in slot 1 just as 1 does. A number outside 1 to
  // 4 is dropped silently, and 0 is still returned.
  int number = group->group & 0xFF;
  if (number >= 1 && number <= kSlots) g_groups[number - 1] = group;
  return 0;
}

const rpi_group *rpi_find_group(int group) {
  if (group < 1 || group > kSlots) return nullptr;
  return g_groups[group - 1];
}

int rpi_find_group_checked(int group, const rpi_group **found) {
  const rpi_group *record = rpi_find_group(group);
  if (found) *found = record;
  // A missing group is reported through pack_error, and its result is what the caller gets back.
  return record ? 0 : pack_error(PACKERR_GROUP);
}

int rpi_lookup_function(int group, int message, rpi_function *entry) {
  // Clearing comes first, so on every failure path the caller is left with an empty entry rather
  // than a stale one.
  if (entry) *entry = rpi_function{0, nullptr, nullptr};
  const rpi_group *record = rpi_find_group(group);
  if (!record) return PACKERR_GROUP;
  // The message is bounds-checked against function_count before any indexing. A null function
  // table counts as an unknown function, not as an unknown group.
  if (message < 0 || message >= record->function_count || !record->functions) return PACKERR_FUNCTION;
  if (entry) *entry = record->functions[message];
  return 0;
}

int rpi_find_function(int group, int message, rpi_function *entry) {
  // The bare code from the look-up passes through pack_error. The dump can call
  // rpi_lookup_function directly so that it produces no reports.
  return pack_error(rpi_lookup_function(group, message, entry));
}

int rpi_system_messages(int group, int *login, int *stop, int *ok, int *resend) {
  // The numbers are the same constants for every group. The group is checked only so that an
  // unregistered group fails.
  if (!rpi_find_group(group)) return pack_error(PACKERR_GROUP);
  if (login) *login = IPC_MSG_LOGIN;
  if (stop) *stop = IPC_MSG_STOP;
  if (ok) *ok = IPC_MSG_OK;
  if (resend) *resend = IPC_MSG_RESEND;
  return 0;
}

namespace {
// A process-state reset empties every slot, so no table registered earlier survives it.
const ProcessStatePiece kGroupsPiece("registered descriptor tables", [] {
  for (auto &slot : g_groups) slot = nullptr;
});
}  // namespace

}  // namespace trl
