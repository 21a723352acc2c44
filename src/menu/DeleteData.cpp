/*
 * Runs the full reset in PlayerRecords when Delete, exposed by name through describe, is called;
 * it keeps no state.
 */
#include "menu/DeleteData.h"

#include "main/PlayerRecords.h"
#include "platform/core/Registration.h"

namespace {
const platform::RegisterComponent<DeleteData> registration{"DeleteData"};
}

void DeleteData::describe(platform::Describer<DeleteData>& d) { d.method("Delete", &DeleteData::Delete); }

void DeleteData::Delete() { Tessaro::main::PlayerRecords().deleteAll(); }
