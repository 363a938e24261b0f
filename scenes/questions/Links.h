#pragma once
// Facts that one question shows and a later one asks about. Each lives here once, so the two
// questions cannot drift apart.
#include <array>
#include <string>

namespace bw::links {

// The robot of question 7 speaks these, in this order; question 35 asks for the order.
inline const std::array<std::string, 4> robotWords = {"#BEEP", "#BOOP", "#ZAP", "#RESET"};

// The siren of question 12 cycles through these warning words; they are the key to question 22,
// where touching nothing is right.
inline const std::array<std::string, 4> sirenWords = {"WARNING!", "DON'T", "FIGHT", "TROLLS!"};

// The office number on question 13's business card, which question 50 dials: the area code 647 and
// Norvane spelled on a telephone keypad. The card's artwork prints it as "(647) 667-8263".
inline const std::string officeNumber = "6476678263";

// The seven-step light sequence that question 24 blinks and question 40 asks back.
enum class Light { Red, Yellow, Blue };
inline const std::array<Light, 7> lightSequence = {Light::Red,  Light::Yellow, Light::Red, Light::Blue,
                                                   Light::Blue, Light::Yellow, Light::Red};

}  // namespace bw::links
