#pragma once
// Stand ids of generated airport files: the prefix chosen by the name code of a scenery parking
// entry followed by its parking number ("A5", "np12", "7"). Several parkings of one airport with
// the same id are kept apart while reading by a suffix letter a..f (and `duplicateId`); the
// renaming then hands the plain id and the suffixed ones out again by size, largest first.
#include <cstdint>
#include <string>
#include <vector>

#include "airportdata/apfData.h"

// The prefix of a name code 0..63: 0 and 11 none, 1..10 "r", "p", "np", "ep", "sep", "sp",
// "swp", "wp", "nwp", "g"; 12..63 the one character of code name code + 53 ("A".."Z", then the
// characters of codes 91..116). Codes above 63 are taken modulo 64.
std::string lf_parkingNamePrefix(uint32_t nameCode);

// The ids id, id + "a" .. id + "f" handed out again by radius (largest first, equal radii in
// stand order) within every group of stands whose ids repeat; afterwards no stand has
// `duplicateId` set.
void lf_renameDuplicateIds(ApfData& data);

// Ascending byte order of the ids (digits before capitals before small letters; A10 before A2).
void gf_sortStandsById(std::vector<Stand>& stands);

// One member of a group whose ids are handed out again.
struct IdCandidate {
    std::string newId;
    size_t stand{};   // index in the airport's stands
    double radius{};  // metres
};
