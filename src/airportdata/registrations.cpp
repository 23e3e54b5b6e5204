/*
 * Looks a registration up with gf_dbRecordOfReg and hands out copies of what it finds, so callers
 * get an empty optional or false instead of a null pointer.
 */
#include "airportdata/registrations.h"

std::optional<DbRecord> gf_registrationRecord(const std::string& registration)
{
    const DbRecord* record = gf_dbRecordOfReg(registration);
    return record ? std::optional<DbRecord>(*record) : std::nullopt;
}

bool gf_airlineAndTypeOfRegistration(const std::string& registration, std::string& airline, std::string& type)
{
    const DbRecord* record = gf_dbRecordOfReg(registration);
    if (!record)
        return false;
    airline = record->operatorCode.empty() ? record->airline : record->operatorCode;
    type = record->type;
    return true;
}
