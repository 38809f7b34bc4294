/*
 * Exercises a queue of lines kept in order of a text key. Lines travel through q.buffer: add()
 * stores the buffer at its sorted place, get() and lookup() fill it from a line, and put() writes
 * it back over the line last read, found or added. Positions count from 1, and a failed get(),
 * lookup() or put() sets error() to kNoRecord. Each test starts from an empty queue held by the
 * fixture.
 */
#include "platform/sorted_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Line {
    std::string FECHA; // date text: digits left-aligned in 8
    double VALOR = 0;
    int tag = 0; // order of adding, to tell equal keys apart
};

using Queue = tavro::platform::SortedQueue<Line, &Line::FECHA>;

class SortedQueueTest : public ::testing::Test {
protected:
    void add(const std::string& key, int tag, double valor = 0)
    {
        q.buffer = Line { key, valor, tag };
        ASSERT_TRUE(q.add());
    }
    // The tags in queue order.
    std::vector<int> tags() const
    {
        std::vector<int> out;
        for (int32_t i = 1; i <= q.count(); ++i)
            out.push_back(q.at(i).tag);
        return out;
    }
    Queue q;
};

// With keys 80358, 80380, 80400, 80400, 80400 in place, the fifth line lands at 5. The second
// 80358 then goes behind the first, at 2, and not to the front.
TEST_F(SortedQueueTest, KeepsKeyOrderAndEqualKeysInOrderOfAdding)
{
    add("80400   ", 1);
    add("80358   ", 2);
    add("80400   ", 3);
    add("80380   ", 4);
    add("80400   ", 5);
    EXPECT_EQ(q.position(), 5); // a new line goes after its equals
    add("80358   ", 6);
    EXPECT_EQ(q.position(), 2);
    EXPECT_EQ(tags(), (std::vector<int> { 2, 6, 4, 1, 3, 5 }));
    EXPECT_EQ(q.count(), 6);
}

TEST_F(SortedQueueTest, LookupFindsTheFirstEqualKey)
{
    add("80400   ", 1, 10);
    add("80358   ", 2, 20);
    add("80400   ", 3, 30);
    // Tag and VALOR are zeroed, so the 1 and 10 below must have come from the stored line.
    q.buffer = Line { "80400   ", 0, 0 };
    ASSERT_TRUE(q.lookup());
    EXPECT_EQ(q.error(), 0);
    EXPECT_EQ(q.buffer.tag, 1);
    EXPECT_EQ(q.buffer.VALOR, 10);
    EXPECT_EQ(q.position(), 2);
}

TEST_F(SortedQueueTest, LookupOfAMissingKeyFailsAndLeavesTheBuffer)
{
    add("80358   ", 1);
    add("80400   ", 2);
    // Missing keys between, before and after the stored ones, then a mere prefix and an empty key.
    for (const char* key : { "80380   ", "80300   ", "80500   ", "8035", "" }) {
        SCOPED_TRACE(key);
        q.buffer = Line { key, 7, 99 };
        EXPECT_FALSE(q.lookup());
        EXPECT_EQ(q.error(), Queue::kNoRecord);
        EXPECT_EQ(q.buffer.FECHA, key);
        EXPECT_EQ(q.buffer.tag, 99);
    }
    Queue empty;
    empty.buffer.FECHA = "80358   ";
    EXPECT_FALSE(empty.lookup());
}

// A key built without its blank fill ("80358") missed the line keyed
// "80358   "; keys compare ignoring trailing blanks, as texts do.
TEST_F(SortedQueueTest, KeyWithoutItsBlankFillFindsTheLine)
{
    add("80358   ", 1);
    add("80358", 2);
    add("80358 ", 3);
    EXPECT_EQ(tags(), (std::vector<int> { 1, 2, 3 }));
    q.buffer = Line { "80358", 0, 0 };
    ASSERT_TRUE(q.lookup());
    EXPECT_EQ(q.buffer.tag, 1);
    // Two blanks instead of three still make the same key. Taking the line out and adding it again
    // would place it behind its equals and give 2, 3, 1.
    q.buffer.FECHA = "80358  ";
    ASSERT_TRUE(q.put()); // same key: written in place
    EXPECT_EQ(q.at(1).FECHA, "80358  ");
    EXPECT_EQ(tags(), (std::vector<int> { 1, 2, 3 }));
}

TEST_F(SortedQueueTest, PutWritesOverTheLineLastRead)
{
    add("80358   ", 1, 100);
    add("80380   ", 2, 200);
    add("80400   ", 3, 300);
    ASSERT_TRUE(q.get(2));
    q.buffer.VALOR = 150;
    ASSERT_TRUE(q.put());
    EXPECT_EQ(q.at(2).VALOR, 150);
    EXPECT_EQ(q.at(1).VALOR, 100);
    EXPECT_EQ(q.at(3).VALOR, 300);
    EXPECT_EQ(q.count(), 3);

    // after a lookup, the line found is the one written
    q.buffer.FECHA = "80400   ";
    ASSERT_TRUE(q.lookup());
    q.buffer.VALOR = 0;
    ASSERT_TRUE(q.put());
    EXPECT_EQ(q.at(3).VALOR, 0);

    // after an add, the line added
    add("80358   ", 4, 1);
    EXPECT_EQ(q.position(), 2);
    q.buffer.VALOR = 2;
    ASSERT_TRUE(q.put());
    EXPECT_EQ(q.at(2).tag, 4);
    EXPECT_EQ(q.at(2).VALOR, 2);
}

TEST_F(SortedQueueTest, PutWithAChangedKeyMovesTheLine)
{
    add("80358   ", 1);
    add("80380   ", 2);
    add("80400   ", 3);
    ASSERT_TRUE(q.get(1));
    // The changed key equals that of the line tagged 3, so the line goes behind it, and position()
    // follows it to 3.
    q.buffer.FECHA = "80400   ";
    ASSERT_TRUE(q.put());
    EXPECT_EQ(tags(), (std::vector<int> { 2, 3, 1 }));
    EXPECT_EQ(q.position(), 3);
}

TEST_F(SortedQueueTest, GetOutOfRangeFailsAndLeavesTheBuffer)
{
    add("80358   ", 1);
    add("80380   ", 2);
    // Valid positions run from 1 to count(), here 2, so 3 is the first one past the end.
    for (int32_t position : { 0, -1, 3, 100 }) {
        SCOPED_TRACE(position);
        q.buffer = Line { "x", 0, 42 };
        EXPECT_FALSE(q.get(position));
        EXPECT_EQ(q.error(), Queue::kNoRecord);
        EXPECT_EQ(q.buffer.tag, 42);
    }
    ASSERT_TRUE(q.get(2));
    EXPECT_EQ(q.error(), 0);
    EXPECT_EQ(q.buffer.tag, 2);
}

TEST_F(SortedQueueTest, ClearEmptiesAndPutThenHasNoLine)
{
    add("80358   ", 1);
    ASSERT_TRUE(q.get(1));
    // Clearing also forgets the line read before it, so put() has nothing to write over.
    q.clear();
    EXPECT_EQ(q.count(), 0);
    EXPECT_FALSE(q.get(1));
    EXPECT_FALSE(q.put());
    EXPECT_EQ(q.error(), Queue::kNoRecord);
}

} // namespace
