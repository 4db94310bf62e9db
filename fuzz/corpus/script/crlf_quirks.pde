sub OnLoad
  x = 12.5.3;
  y = "unterminated
  z = 'a b';
endsub