sub OnPerform
select seq
option
r = 0;
option
r = 1;
option default
r = 2;
endselect
select value (r + 1)
option 7
y = 1;
option default
y = 2;
endselect
endsub
