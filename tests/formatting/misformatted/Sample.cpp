// A source clang-format would change: the formatting check must fail on it.
int  Sum(int a,int b){return a+b;}
