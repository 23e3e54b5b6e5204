#include <gtest/gtest.h>

#include "core/runState.h"

TEST(RunState, ExitRequestGoesToHandlerOnceWhileNotExiting)
{
    int calls = 0;
    int seenCountdown = -1;
    gf_setExitHandler([&](ExitReason, int countdown) { ++calls; seenCountdown = countdown; });
    g_exiting = false;
    gf_requestExit(ExitReason::RESTART, 45);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenCountdown, 45);
    EXPECT_EQ(g_exitReason.load(), ExitReason::RESTART);

    // Requested but not started yet (a second thread asks at the same moment): dropped too.
    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g_exitReason.load(), ExitReason::RESTART);

    g_exiting = true;  // an exit already runs: the request is dropped
    gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g_exitReason.load(), ExitReason::RESTART);
    g_exiting = false;
    g_exitReason = ExitReason::NOT_YET_SET;
    gf_setExitHandler(nullptr);
}

TEST(RunState, ReasonNames)
{
    EXPECT_EQ(gf_exitReasonName(ExitReason::SIM_WAS_CLOSED), "SIM WAS CLOSED");
    EXPECT_EQ(gf_exitReasonName(ExitReason::USER_CLOSED_SIM), "USER CLOSED SIM");
    EXPECT_EQ(gf_exitReasonName(static_cast<ExitReason>(9)), "");
}
