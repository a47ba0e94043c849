// Stand-ins for the network games being built now.

// No peers to take down.
void Shutdown_Network() {}
// No multiplayer scenarios found.
void Scan_MPlayer_Scenarios() {}
