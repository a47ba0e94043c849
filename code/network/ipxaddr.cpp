/*
 * Stores, compares and copies a network and node pair, whose ten bytes travel network first.
 */
#include "code/network/ipxaddr.h"

#include <cstring>

IpxAddress::IpxAddress()
{
    std::memset(NetworkNumber, 0xFF, sizeof NetworkNumber);
    std::memset(NodeAddress, 0xFF, sizeof NodeAddress);
}

IpxAddress::IpxAddress(const uint8_t* network, const uint8_t* node)
{
    std::memcpy(NetworkNumber, network, sizeof NetworkNumber);
    std::memcpy(NodeAddress, node, sizeof NodeAddress);
}

bool IpxAddress::operator==(const IpxAddress& other) const
{
    // The node must match in any case; only the network can be left open.
    if (std::memcmp(NodeAddress, other.NodeAddress, sizeof NodeAddress) != 0) return false;
    static const uint8_t zero[4] = {0, 0, 0, 0};
    // Network 0 equals both 1 and 2 for the same node, though 1 and 2 differ. Equality is thus not
    // transitive, so do not use it for sorting or hashing.
    if (std::memcmp(NetworkNumber, zero, 4) == 0 || std::memcmp(other.NetworkNumber, zero, 4) == 0) return true;
    return std::memcmp(NetworkNumber, other.NetworkNumber, sizeof NetworkNumber) == 0;
}

bool IpxAddress::Is_Broadcast() const
{
    for (uint8_t b : NetworkNumber) {
        if (b != 0xFF) return false;
    }
    for (uint8_t b : NodeAddress) {
        if (b != 0xFF) return false;
    }
    return true;
}

void IpxAddress::Get_Bytes(uint8_t* out) const
{
    std::memcpy(out, NetworkNumber, 4);
    std::memcpy(out + 4, NodeAddress, 6);
}

void IpxAddress::Set_Bytes(const uint8_t* in)
{
    std::memcpy(NetworkNumber, in, 4);
    std::memcpy(NodeAddress, in + 4, 6);
}
