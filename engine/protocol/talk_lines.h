// The talk's texts, English and Italian, index for index.
#pragma once

#include <string>
#include <vector>

namespace zel::talk_text {

struct Bilingual {
    std::vector<std::string> en, it;
};

// A band group: its own lines, then the flavour lines after its heading.
struct Band {
    const char* key;
    const char* headingEn;
    const char* headingIt;
    Bilingual own;
};

extern const Bilingual Greetings, Draws, Farewells, Quotations, Flavour;
extern const Band Bands[6];  // mat, win, adv, eq, dis, los

}  // namespace zel::talk_text
