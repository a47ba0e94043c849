/*
 * Joins nodes into doubly linked chains that normally end in null on both sides. The joining
 * methods overwrite the node's own links without taking it out of a list first, so a linked node
 * needs Unlink before it moves, as assignment does. Heads and tails are found by walking, so the
 * cost grows with the list.
 */
#include "library/list.h"

LinkNode::LinkNode(const LinkNode& node) : NextNode(nullptr), PrevNode(nullptr)
{
    // Joining changes the source's NextNode, hence the cast.
    Insert_After(const_cast<LinkNode&>(node));
}

LinkNode::~LinkNode()
{
    // Neighbours would otherwise keep pointers to a destroyed node.
    Unlink();
}

LinkNode& LinkNode::operator=(const LinkNode& node)
{
    // Linking a node behind itself would make a ring of one.
    if (&node == this) return *this;
    Unlink();
    Insert_After(const_cast<LinkNode&>(node));
    return *this;
}

LinkNode* LinkNode::Insert_After(LinkNode& node)
{
    PrevNode = &node;
    NextNode = node.NextNode;
    if (NextNode) NextNode->PrevNode = this;
    node.NextNode = this;
    return Find_Head();
}

LinkNode* LinkNode::Append_To(LinkNode& list)
{
    LinkNode* tail = list.Find_Tail();
    NextNode = nullptr;
    PrevNode = tail;
    tail->NextNode = this;
    return Find_Head();
}

LinkNode* LinkNode::Prepend_To(LinkNode& list)
{
    LinkNode* head = list.Find_Head();
    PrevNode = nullptr;
    NextNode = head;
    head->PrevNode = this;
    return this;
}

// A walk that comes back to its start stops instead of circling forever.
LinkNode* LinkNode::Find_Head()
{
    LinkNode* node = this;
    while (node->PrevNode) {
        if (node->PrevNode == this) return node;
        node = node->PrevNode;
    }
    return node;
}

const LinkNode* LinkNode::Find_Head() const
{
    return const_cast<LinkNode*>(this)->Find_Head();
}

LinkNode* LinkNode::Find_Tail()
{
    LinkNode* node = this;
    while (node->NextNode) {
        if (node->NextNode == this) return node;
        node = node->NextNode;
    }
    return node;
}

const LinkNode* LinkNode::Find_Tail() const
{
    return const_cast<LinkNode*>(this)->Find_Tail();
}

void LinkNode::Clear_Links()
{
    // The neighbours are not told and still point here; Unlink is the one that closes the gap.
    NextNode = nullptr;
    PrevNode = nullptr;
}

LinkNode* LinkNode::Unlink()
{
    // Both ends are looked up while the links still lead to them.
    LinkNode* head = Find_Head();
    LinkNode* tail = Find_Tail();
    if (PrevNode) PrevNode->NextNode = NextNode;
    if (NextNode) NextNode->PrevNode = PrevNode;
    NextNode = nullptr;
    PrevNode = nullptr;
    if (head == this && tail == this) return nullptr;
    if (head != this) return head;
    // This node was the head, so the new one is reached from the tail: with A, B, C and A removed,
    // C leads back to B.
    return tail->Find_Head();
}
