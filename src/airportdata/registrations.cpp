#include "airportdata/registrations.h"

std::optional<DbRecord> gf_registrationRecord(const std::string& registration)
{
    std::optional<DbRecord> record;
    if (registration.empty())
        return record;
    for (const std::string& key : gf_regcodeVariants(registration))
        if (gf_findDbRecord(record, key))
            break;
    return record;
}

bool gf_airlineAndTypeOfRegistration(const std::string& registration, std::string& airline, std::string& type)
{
    const std::optional<DbRecord> record = gf_registrationRecord(registration);
    if (!record)
        return false;
    airline = record->operatorCode.empty() ? record->airline : record->operatorCode;
    type = record->type;
    return true;
}
