# The puppet's mouth follows the vowels of a voice: "a" opens it, "i" and "e"
# widen it, "u" and "o" round it, and it closes in silence.
#
# Switch MIC on in the Controllers panel and press Ctrl+G, then speak; or
# render a recording (signed 16-bit mono at 11025 Hz) to a video:
#   tovrel --batch vowels.pde --mic voice.raw --avi vowels.avi

sub OnLoad
  loadtvf("puppet.tvf");
endsub

sub OnPerform
  setCamera("camFront");
endsub

# The five weights (0 to 1, already smoothed by the microphone) set the mouth
# shapes at once: a blend time here would start again every frame. (Operators
# group to the right, hence the parentheses.)
sub OnProcess
  va = mic(0, "A");
  vi = mic(0, "I");
  vu = mic(0, "U");
  ve = mic(0, "E");
  vo = mic(0, "O");
  MorphToShape("head", "MouthOpen", (100 * va) + (50 * ve) + (60 * vo), "", 0);
  MorphToShape("head", "Ee", (100 * vi) + (70 * ve), "", 0);
  MorphToShape("head", "Oo", (100 * vu) + (70 * vo), "", 0);
  MorphToShape("head", "Smile", 40 * vi, "", 0);
endsub
