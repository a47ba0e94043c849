// The scripted serial device behind the port named "headless".
#pragma once

#include <cstdint>

namespace platform::headless_serial {

bool Open();
void Close();
int32_t Read(void* buffer, int32_t size);
int32_t Waiting();
void Write(const void* data, int32_t length);
uint32_t Status();
void Set_DTR(bool on);

}  // namespace platform::headless_serial
