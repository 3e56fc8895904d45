/*
 * Defines a shared constant name whose two texts are empty literals.
 */
#include "toolkit/nom_standard.h"

const CNomStandardStatique CNomStandardStatique::ChaineVide(L"", L"");
