/*
 * Exercises intrusive list nodes laid out on the stack, where each expectation names the neighbour
 * a call should answer or leave behind. Links are made and cut by calls on the nodes themselves,
 * with no separate list object, so the results are checked by walking the nodes in both
 * directions. Nodes leave their list when they go out of scope.
 */
#include "library/list.h"

#include <gtest/gtest.h>

namespace {

// Links a, b, c in that order.
struct Three {
    LinkNode a, b, c;
    Three()
    {
        b.Insert_After(a);
        c.Insert_After(b);
    }
};

TEST(LinkNode, UnlinkAnswersTheHeadOfWhatRemains)
{
    LinkNode single;
    EXPECT_EQ(single.Unlink(), nullptr);

    Three head;
    // The first node has nothing before it, so the answer is its successor b; in the two cases
    // below it is a, still the head.
    EXPECT_EQ(head.a.Unlink(), &head.b);
    EXPECT_EQ(head.b.Prev_Node(), nullptr);
    EXPECT_EQ(head.a.Next_Node(), nullptr);

    Three middle;
    EXPECT_EQ(middle.b.Unlink(), &middle.a);
    EXPECT_EQ(middle.a.Next_Node(), &middle.c);
    EXPECT_EQ(middle.c.Prev_Node(), &middle.a);

    Three tail;
    EXPECT_EQ(tail.c.Unlink(), &tail.a);
    EXPECT_EQ(tail.b.Next_Node(), nullptr);
}

TEST(LinkNode, InsertAppendAndPrependKeepBothDirections)
{
    LinkNode a, b, c, d;
    EXPECT_EQ(b.Append_To(a), &a);
    EXPECT_EQ(c.Insert_After(a), &a);  // a c b
    EXPECT_EQ(d.Prepend_To(b), &d);    // d a c b
    const LinkNode* order[] = {&d, &a, &c, &b};
    const LinkNode* node = &d;
    for (const LinkNode* expected : order) {
        ASSERT_EQ(node, expected);
        node = node->Next_Node();
    }
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(b.Prev_Node(), &c);
    EXPECT_EQ(a.Prev_Node(), &d);
    EXPECT_EQ(c.Find_Head(), &d);
    EXPECT_EQ(static_cast<const LinkNode&>(a).Find_Tail(), &b);
}

TEST(LinkNode, FindHeadAndTailStopOnARing)
{
    LinkNode a, b, c;
    b.Insert_After(a);
    c.Insert_After(b);
    a.Insert_After(c);  // a is already linked: the ring a b c a
    // Back from b the walk passes a and ends at c, because the next step would be b again; forward
    // it passes c and ends at a.
    EXPECT_EQ(b.Find_Head(), &c);
    EXPECT_EQ(b.Find_Tail(), &a);
    a.Clear_Links();
    b.Clear_Links();
    c.Clear_Links();
}

TEST(LinkNode, CopyJoinsBehindTheSourceAndDestructionUnlinks)
{
    LinkNode a, c;
    c.Append_To(a);
    {
        LinkNode copy(a);
        EXPECT_EQ(a.Next_Node(), &copy);
        EXPECT_EQ(copy.Next_Node(), &c);
    }
    EXPECT_EQ(a.Next_Node(), &c);
    EXPECT_EQ(c.Prev_Node(), &a);
}

TEST(LinkNode, AssignmentMovesTheNodeAndSelfAssignmentKeepsIt)
{
    LinkNode a, b, x, y;
    b.Append_To(a);
    y.Append_To(x);
    b = x;  // leaves a's list, joins behind x
    EXPECT_EQ(a.Next_Node(), nullptr);
    EXPECT_EQ(x.Next_Node(), &b);
    EXPECT_EQ(b.Next_Node(), &y);
    LinkNode& same = b;
    b = same;
    EXPECT_EQ(x.Next_Node(), &b);
    EXPECT_EQ(b.Next_Node(), &y);
    EXPECT_EQ(b.Prev_Node(), &x);
}

}  // namespace
