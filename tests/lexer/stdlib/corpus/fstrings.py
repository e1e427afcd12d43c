a = f'a{{b}}c'
b = f"{x!r:>{w}} and {y=} {z = !s:^10}"
c = f'''
multi {x
} line é {y:
>10}
'''
d = f"\N{EM DASH}{x}" rf"\N{x}" fr'{x}\{y}'
e = f"{f'{x:{y}}'}" f'{"nested" + f"{1}"}'
g = f"{x:}" f"{x!r}" f"{x:=10}" f"{(x:=10)}"
h = f'é{x}ü' f'''{
x
}é'''
i = f"{'a' if x else 'b'}" f"{x:{'>'}{10}}" f'{x:%H:%M}'
j = f"{{}}" f"{{{x}}}" f"}}{{" f"\{x}" f'\\{x}'
k = t'x' T"y" tr'z{1}'
l = F"a" Rb'b' BR"c" Rf'd{x}'
m = f"{x:{y}.{z}f}" f"{lambda: 1}"
