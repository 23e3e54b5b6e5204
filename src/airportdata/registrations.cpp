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
