// The part of the automation manager that refnum comparison needs: the
// automation type of an object-manager id of refnum kind 7, and the
// comparison of two such ids. This system offers no automation server, so
// two automation ids never compare equal.
#pragma once

#include "platform/manager.h"

// The result of every operation that would reach an automation object.
constexpr int32 kAutomationNotAvailable = 3001;

extern "C" {
// 1 when the id's first name character (its fourth byte, behind the be16
// kind and the length byte) has bit 0x10 or 0x01 set, else 0.
int32 AMGetAutoTypeFromOMId(const uint8 *id);
// With ta and tb the automation types of the ids: ta - tb when they differ;
// kAutomationNotAvailable when both are 1; 1 when both are 0. Never 0.
int32 AMCmpOMId(const uint8 *left, const uint8 *right);
}
