#pragma once

// The embedded network files of the bank, in loading order: the 44.1 kHz, 48 kHz and
// 96 kHz families, each R1A1, R2A1 ... R2A6, R3A1 ... R5A6.

#include <array>

struct BankResource
{
    const char* data;
    int size;
};

constexpr int bankFamilySize = 25;
constexpr int bankSize = 3 * bankFamilySize;

const std::array<BankResource, bankSize>& bankResources();
