// Date texts of the queues and the initial state of a call's working storage.
#include "host/thread_state.h"
#include "record/working_storage.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(DateText, FiveDigitsAndThreeBlanksReadBackToTheSerial)
{
    // 10000 and 99999 are the ends of the five-digit range. 80358.75 must read back as 80358,
    // since the text holds whole days only.
    for (double serial : { 10000.0, 80358.0, 80358.75, 99999.0 }) {
        SCOPED_TRACE(serial);
        const std::string text = dateText(serial);
        ASSERT_EQ(text.size(), 8u);
        EXPECT_EQ(text.substr(5), "   ");
        EXPECT_EQ(dateSerialOf(text), static_cast<int32_t>(serial));
    }
    // Zero still fills the eight characters, one digit and seven blanks. Eight blanks read back as
    // 0 too, so a blank date and serial 0 can't be told apart after reading.
    EXPECT_EQ(dateText(0), "0       ");
    EXPECT_EQ(dateSerialOf("        "), 0);
}

// The comparison goes character by character, so it follows date order only while both serials
// have five digits: "9999" would sort after "10000".
TEST(DateText, TextOrderIsDateOrderInTheFiveDigitRange)
{
    EXPECT_LT(dateText(80358), dateText(80359));
    EXPECT_LT(dateText(19999), dateText(20000));
}

TEST(WorkingStorageSetUp, StartsClearWithTheThreadsBuffers)
{
    host::ThreadState& t = host::threadState();
    WorkingStorage ws(t);
    // Comparing addresses shows that the working storage uses the thread's own buffers and not
    // copies.
    EXPECT_EQ(&ws.MSP, &t.MSP);
    EXPECT_EQ(&ws.PCD, &t.PCD);
    EXPECT_EQ(ws.ResponseCode, 0);
    EXPECT_EQ(ws.LOC.DEBUG, 0);
    EXPECT_TRUE(ws.LOC.SQL.empty());
    EXPECT_EQ(ws.RPT.V_KT, std::string(14, ' '));
    EXPECT_EQ(ws.RPT.VLR_EXC, std::string(11, ' '));
    EXPECT_EQ(ws.QLI.count(), 0);
    EXPECT_EQ(ws.QCP.count(), 0);
    EXPECT_EQ(ws.LOC.ANOPAG, "    ");
}

} // namespace
} // namespace tavro
