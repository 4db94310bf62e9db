sub OnLoad
select random
option 1
x = 1;
option 3
x = 2;
endselect
endsub
