# comment line
sub OnLoad()
  loadtvf("scene.tvf");
  poseToFrame("Bob", 0, 10, "loop", -1.5);
  a = rand(1, 6) * 2 + randF(0.5, 2.);
  if (a > 3)
    showobject('Hat', 1, 0);
  elseif (a == 2)
    callsub Other
  else
    b = -a / (a - a);
  endif
endsub
sub Other
  x = y;
endsub
