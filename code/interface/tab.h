// The tab bar layer above the sidebar.
#pragma once

#include "code/interface/sidebar.h"

class TabBar : public Sidebar {
public:
    void Clear_Map_State() override;
};
