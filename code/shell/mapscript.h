// The timed script of the campaign world map around the player's choice:
// the grey earth coloured in, the zoom with its analysis lines, the approach
// to the next region, the prompts, and the closing pictures.
#pragma once

struct CampaignMapRun;

// Allocates the doubled screen's pages, opens the side's animations and
// fetches the samples; Map_Tear_Down frees what it made.
void Map_Set_Up(CampaignMapRun& run);
void Map_Grey_Earth(CampaignMapRun& run);
void Map_Colouring(CampaignMapRun& run);
void Map_Zoom(CampaignMapRun& run);
void Map_Region_Approach(CampaignMapRun& run);
void Map_Prompts(CampaignMapRun& run);
void Map_Close_Ordinary(CampaignMapRun& run);
void Map_Close_Last(CampaignMapRun& run);
void Map_Tear_Down(CampaignMapRun& run);
// The sample at the volume scaled by the sound option; nothing when it was not found.
void Map_Play(const CampaignMapRun& run, int sample, int volume);
