// Music, video textures, plug-ins and the outside converters.
#pragma once

void StopMusic();
// Lets go of every video clip no object's texture names any more.
void ReleaseUnusedVideoTextures();
