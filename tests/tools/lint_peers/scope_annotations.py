"""Annotations, string annotations and typing helpers."""
from typing import Annotated, Literal, TypeVar, cast, Dict
import typing as t
from typing import TYPE_CHECKING, TypeAlias

if TYPE_CHECKING:
    from decimal import Decimal


def annotated(a: "Dict[str, int]", b: "Missing") -> "Later":
    return a, b


class Later:
    pass


x: "List[int]" = []
y: Literal["not_a_name"] = "not_a_name"
z: Annotated[int, "metadata"] = 1
T = TypeVar("T", bound="Later")
U = TypeVar("U", "Later", "Undefined2")
value = cast("Later", None)
other = t.cast("AlsoMissing", None)
broken: "not valid python(" = 1
empty: "" = 1
nested: "Dict['Later', 'Gone']" = {}


def uses_forward(arg: Later) -> None:
    local: "Unresolved" = arg
    return local
Amount: TypeAlias = "Decimal"
Missing: TypeAlias = "NotDefinedAnywhere"
