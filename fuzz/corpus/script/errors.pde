x = * 2;
if x
endif
endselect
f(1;
3 = 4;
poseToFrame(1);
x 5;
f(1) x = 2;
