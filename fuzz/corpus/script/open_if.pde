onevent KBD 0 press KEY_A
if (0)
