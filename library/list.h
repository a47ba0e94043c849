// Intrusive doubly linked list node. A list has no object of its own: any
// member identifies it, and members derive from LinkNode.
#pragma once

class LinkNode {
public:
    LinkNode() : NextNode(nullptr), PrevNode(nullptr) {}
    // A copy joins the source's list directly behind it.
    LinkNode(const LinkNode& node);
    virtual ~LinkNode();
    LinkNode& operator=(const LinkNode& node);

    virtual LinkNode* Next_Node() const { return NextNode; }
    virtual LinkNode* Prev_Node() const { return PrevNode; }
    // This node must not be in a list; answers the head of the list joined.
    virtual LinkNode* Insert_After(LinkNode& node);
    virtual LinkNode* Append_To(LinkNode& list);
    virtual LinkNode* Prepend_To(LinkNode& list);
    virtual LinkNode* Find_Head();
    virtual const LinkNode* Find_Head() const;
    virtual LinkNode* Find_Tail();
    virtual const LinkNode* Find_Tail() const;
    virtual void Clear_Links();
    // Answers the head of what remains, null when this was the only node.
    virtual LinkNode* Unlink();

protected:
    LinkNode* NextNode;
    LinkNode* PrevNode;
};
