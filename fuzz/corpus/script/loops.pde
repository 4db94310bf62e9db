sub Loop
callsub Loop
endsub
sub Deep
n = n + 1;
callsub Deep
endsub
