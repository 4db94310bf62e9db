# The bundled demo performance: the puppet on a little stage.
#
# Ctrl+G starts the performance and stops it again. While it runs:
#   W          wave                    B      blink
#   Space      talk (while held)       S      smile, then stop smiling (in turn)
#   R          a random mood           C      switch camera
#   H          hat off and on          L      stage lights off and on
#   M          a chime                 V      the video clip on and off
#   the mouse  the puppet looks left and right with the pointer
#   microphone speak and the mouth follows the voice; "oo" and "ee" shape it
#              (switch MIC on in the Controllers panel)
# The puppet blinks by itself every few seconds.

sub OnLoad
  loadtvf("puppet.tvf");
endsub

sub OnPerform
  setCamera("camFront");
  side = 0;
  hat = 1;
  lights = 1;
  video = 0;
  oo = 0;
  ooNow = 0;
  eeNow = 0;
  ooSeen = mic(0, "Oo");
  eeSeen = mic(0, "Ee");
  BGSetColor(0, 0, 0);
  BFAdd("_BG_", "sky", "sky.tga", 0.0, 0.0, 1.0, 1.0, "");
  BFAdd("_FG_", "curtain", "curtain.tga", 0.0, 0.0, 1.0, 1.0, "");
  BFAdd("_FG_", "lights", "lights.pli", 0.2, 0.9, 0.6, 0.07, "");
  BFSetRange("lights", 0, 7, 0, "loop", 1.0);
  BFPlay("lights", 1);
# The body breathes: only positions loop, so the head's turn is left to the mouse.
  playFrames("puppet", 1, 0, 60, 0, "pos loop", 1.0);
  setAlarm(0, "blink", 4.0);
endsub

sub Wave
  playFrames("shoulderR", 0, 75, 150, 75, "", 1.0);
  MorphPlayFrames("head", "Smile", 75, 150, 75, "", 1.0);
endsub

onevent KBD 0 press KEY_W
  callsub Wave
endonevent

sub Blink
  MorphPlayFrames("head", "Blink", 27, 33, 27, "", 1.0);
endsub

onevent KBD 0 press KEY_B
  callsub Blink
endonevent

onevent TIMER 0 alarm blink
  callsub Blink
  setAlarm(0, "blink", 3.0 + randF(0.0, 3.0));
endonevent

onevent KBD 0 press KEY_SPACE
  MorphToShape("head", "MouthOpen", 80, "", 0.1);
endonevent

onevent KBD 0 release KEY_SPACE
  MorphToShape("head", "MouthOpen", 0, "", 0.1);
endonevent

onevent KBD 0 press KEY_S
  select seq
  option
    MorphToShape("head", "Smile", 100, "", 0.3);
  option
    MorphToShape("head", "Smile", 0, "", 0.3);
  endselect
endonevent

onevent KBD 0 press KEY_R
  select random
  option 2
    MorphToShape("head", "Smile", 100, "", 0.3);
    oo = 0;
  option 1
    MorphToShape("head", "Smile", 0, "", 0.3);
    oo = 1;
  option 1
    callsub Wave
  endselect
endonevent

onevent KBD 0 press KEY_C
  if (side == 0)
    setCamera("camSide");
    side = 1;
  else
    setCamera("camFront");
    side = 0;
  endif
endonevent

onevent KBD 0 press KEY_H
  hat = 1 - hat;
  showobject("hat", 0, hat);
endonevent

onevent KBD 0 press KEY_L
  lights = 1 - lights;
  if (lights == 1)
    BFShow("lights");
    BFPlay("lights", 1);
  else
    BFHide("lights");
    BFPause("lights");
  endif
endonevent

onevent KBD 0 press KEY_M
  MediaAddAudio("chime", "chime.wav", "");
  MediaPlay("chime", 1);
endonevent

onevent KBD 0 press KEY_V
  video = 1 - video;
  if (video == 1)
    MediaAddVideo("clip", "clip.avi", 0.66, 0.2, 0.3, 0.3, "vl1 loop noaud");
    MediaPlay("clip", 1);
  else
    MediaClose("clip");
  endif
endonevent

onevent MOUSE 0 move
# Frame 42 looks to the viewer's left, frame 21 to the right: the head turns
# toward the pointer.
  poseToRange("head", 1, 42, 21, "", 0.0, 1.0, mouse(0, "horiz"), "clipall", 0);
endonevent

onevent MIC 0 volchange
# Set at once: the mouth follows the voice without delay.
  MorphToShape("head", "MouthOpen", 100 * mic(0, "mouthopen"), "", 0);
endonevent

sub OnProcess
# "Oo" and "Ee" are running totals: each sound buffer adds to the vowel group
# it sounds like. The one that grew since the last frame shapes the mouth,
# but only while there is a voice to hear: the faintest noise votes too.
# The round-mouthed mood holds "Oo". The shapes are eased here and set at once.
  ooTotal = mic(0, "Oo");
  eeTotal = mic(0, "Ee");
  ooGoal = 0;
  eeGoal = 0;
  if (mic(0, "vol") > 0.05)
    if (ooTotal > ooSeen)
      ooGoal = 100;
    endif
    if (eeTotal > eeSeen)
      eeGoal = 100;
    endif
  endif
  if (oo == 1)
    ooGoal = 100;
  endif
  ooSeen = ooTotal;
  eeSeen = eeTotal;
  ooNow = ooNow + (ooGoal - ooNow) * 0.3;
  eeNow = eeNow + (eeGoal - eeNow) * 0.3;
  MorphToShape("head", "Oo", ooNow, "", 0);
  MorphToShape("head", "Ee", eeNow, "", 0);
endsub
