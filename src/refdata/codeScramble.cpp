// The code table of the downloaded data. Every character of a stored code that is a digit or an
// upper-case letter is shifted along the 36-character alphabet "0-9A-Z" by a key that depends
// only on the kind of code and the character's position; every other character ('-', lower
// case, blanks) is stored as it is. So a scrambled code keeps the length and the hyphens of
// the plain one, and the data set stays diffable line by line.
//
//   type codes    2 to 4 characters, key per position        {7, 19, 3, 28}
//   registrations any length, key per position modulo 8     {11, 4, 23, 17, 2, 31, 9, 26}
//   airline codes 3 plain characters stored as 6: each plain character becomes its shifted
//                 character (keys {13, 29, 5}) followed by a check character, the alphabet's
//                 character at (5 x index of the shifted one + 11 + position) modulo 36. The
//                 reader takes the characters at even positions; the check characters only make
//                 a stored airline code unlike a plain one.
//
// Example: type A320 is stored as "HM5S", registration PH-BXA as "0L-SZ5", airline KLM as
// "XWEAR4" (tests/refdata/codeScrambleTest.cpp holds these).
#include "refdata/codeScramble.h"

#include <array>
#include <stdexcept>

#include "core/format.h"
#include "core/log.h"

namespace {

constexpr std::string_view lc_alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int lc_alphabetSize = 36;
constexpr std::array<int, 4> lc_typeKeys{7, 19, 3, 28};
constexpr std::array<int, 8> lc_regKeys{11, 4, 23, 17, 2, 31, 9, 26};
constexpr std::array<int, 3> lc_airlineKeys{13, 29, 5};

int lf_alphabetIndex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// Shifts by key (positive to scramble, negative to unscramble); other characters stay.
char lf_shift(char c, int key)
{
    const int index = lf_alphabetIndex(c);
    if (index < 0) return c;
    return lc_alphabet[static_cast<size_t>(((index + key) % lc_alphabetSize + lc_alphabetSize) % lc_alphabetSize)];
}

template <size_t N>
std::string lf_shiftAll(std::string_view text, const std::array<int, N>& keys, int sign)
{
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i) result[i] = lf_shift(result[i], sign * keys[i % N]);
    return result;
}

char lf_checkCharacter(char shifted, size_t position)
{
    const int index = lf_alphabetIndex(shifted);
    if (index < 0) return 'Z';
    return lc_alphabet[static_cast<size_t>((index * 5 + 11 + static_cast<int>(position)) % lc_alphabetSize)];
}

bool lf_typeLengthCovered(size_t length) { return length >= 2 && length <= lc_typeKeys.size(); }

}  // namespace

std::string gf_decryptType(const std::string& stored)
{
    if (stored.empty()) return stored;
    if (!lf_typeLengthCovered(stored.size())) {
        // The table has no rule for this length: reading past the code would invent characters.
        gf_logWarning(qel::format("type code {} of {} characters cannot be unscrambled, kept as it is", stored,
                                  stored.size()));
        return stored;
    }
    return lf_shiftAll(stored, lc_typeKeys, -1);
}

std::string gf_decryptAirline(const std::string& stored)
{
    if (stored.empty()) return stored;
    if (stored.size() == 3) {
        gf_logWarning(qel::format("Unencrypted airline {} in decrypt airl?", stored));
        return stored;
    }
    if (stored.size() != 6) throw std::runtime_error(qel::format("decrypt airl \"{}\" error", stored));
    std::string plain(3, ' ');
    for (size_t i = 0; i < 3; ++i) plain[i] = lf_shift(stored[2 * i], -lc_airlineKeys[i]);
    return plain;
}

std::string gf_decryptRegcode(const std::string& stored) { return lf_shiftAll(stored, lc_regKeys, -1); }

std::string gf_scrambleType(std::string_view plain)
{
    if (!lf_typeLengthCovered(plain.size())) return std::string(plain);
    return lf_shiftAll(plain, lc_typeKeys, 1);
}

std::string gf_scrambleAirline(std::string_view plain)
{
    if (plain.size() != 3) return std::string(plain);
    std::string stored;
    for (size_t i = 0; i < 3; ++i) {
        const char shifted = lf_shift(plain[i], lc_airlineKeys[i]);
        stored += shifted;
        stored += lf_checkCharacter(shifted, i);
    }
    return stored;
}

std::string gf_scrambleRegcode(std::string_view plain) { return lf_shiftAll(plain, lc_regKeys, 1); }
