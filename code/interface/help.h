// The help tip layer.
#pragma once

#include "code/interface/tab.h"

class Help : public TabBar {
public:
    void Clear_Map_State() override;
};
