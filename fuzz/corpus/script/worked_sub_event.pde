sub OnLoad
x = 1;
endsub
onevent KBD 0 press KEY_SPACE
if (x == 1)
x = x + 1;
endif
endonevent
