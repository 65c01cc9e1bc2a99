// The equipment library's registrations: the record schemas of its merge
// settings ('ZOZO'/'EQMC' and 'ZOZO'/'EQMS').
// The application calls it once at start-up, before any document is read.
// Main thread.
#pragma once

void RegisterEquipmentModules();
