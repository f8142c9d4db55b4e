#pragma once
// In edition 8 the pointing pages first ask the host's pointer component where the tester clicked and only
// then the recorder what lies there. Tests written around the recorder queue points for the component here;
// where the point lies does not matter to them (the recorder stand-in answers its picked object anywhere).
#include <gtest/gtest.h>

#include "WizardStandinScript.h"
#include "com/ComPtr.h"
#include "frame/Edition.h"

inline void QueuePointsForEdition8(long count)
{
    if constexpr (edition::kIs8) {
        CComPtr<IStandinPointing> pointing;
        ASSERT_EQ(S_OK, pointing.CoCreateInstance(CLSID_StandinPointing));
        for (long i = 0; i < count; ++i) ASSERT_EQ(S_OK, pointing->QueuePick(1, 1, 0));
    }
}
