#pragma once
// The scrambling of the registration, airline and type codes stored in the downloaded data
// (the reference data base and the AIG registration codes). Everything in memory holds plain
// codes; only the files carry scrambled ones. The package generator (tools/datagen) uses the
// gf_scramble* functions of this header, so both sides share one code table.
#include <string>
#include <string_view>

// Stored type code (2 to 4 characters, same length as the plain one) to plain. Another length
// is not covered by the code table: the text is returned unchanged with a warning.
std::string gf_decryptType(const std::string& stored);
// Stored airline code to plain: 6 characters give the 3-character ICAO code; 3 characters are
// taken as plain (warning "Unencrypted airline {} in decrypt airl?"); empty gives empty; any
// other length throws std::runtime_error "decrypt airl \"{}\" error".
std::string gf_decryptAirline(const std::string& stored);
// Stored registration (any length, same length as the plain one) to plain.
std::string gf_decryptRegcode(const std::string& stored);

// The inverse functions, for the package generator and the tests.
std::string gf_scrambleType(std::string_view plain);
std::string gf_scrambleAirline(std::string_view plain);
std::string gf_scrambleRegcode(std::string_view plain);
