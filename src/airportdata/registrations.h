#pragma once
// The reference data base as airport files use it: a registration whose record is known
// stores no airline and type in a file, because the reader takes both from the record.
#include <optional>
#include <string>

#include "refdata/dbase.h"

// The record of the first key variant of the registration found in the data base; none for an
// empty registration or an unknown one.
std::optional<DbRecord> gf_registrationRecord(const std::string& registration);
// Airline and type of a registration whose record is known: the record's operator code, when set,
// wins over its airline. False, and both left as they are, for an empty or unknown registration.
bool gf_airlineAndTypeOfRegistration(const std::string& registration, std::string& airline, std::string& type);
