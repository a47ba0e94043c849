// IpxAddress: a machine's 10-byte address, network then node, as on the wire.
#pragma once

#include <cstdint>

class IpxAddress {
public:
    // The broadcast address: all ten bytes 0xFF.
    IpxAddress();
    IpxAddress(const uint8_t* network, const uint8_t* node);

    // A zero network matches any network.
    bool operator==(const IpxAddress& other) const;
    bool operator!=(const IpxAddress& other) const { return !(*this == other); }
    bool Is_Broadcast() const;

    void Get_Bytes(uint8_t* out) const;
    void Set_Bytes(const uint8_t* in);

    uint8_t NetworkNumber[4];
    uint8_t NodeAddress[6];
};
