#!/usr/bin/env python3
"""Writes price-list.txt: a realistic GBK barcode list for a small shop.

Tab-separated, CR LF line ends, a title line, then one line per article:
an EAN-13 barcode (prefix 690-695, valid check digit), the article's name,
its unit price and its unit. Deterministic, so the file only changes when
this script does.
"""
import random
import sys

GOODS = [
    ("农夫山泉矿泉水550ml", "瓶", 2.00), ("康师傅红烧牛肉面", "袋", 4.50), ("伊利纯牛奶250ml", "盒", 3.20),
    ("蒙牛酸酸乳", "盒", 2.80), ("可口可乐330ml", "罐", 3.00), ("百事可乐500ml", "瓶", 3.50),
    ("统一冰红茶", "瓶", 3.00), ("王老吉凉茶", "罐", 4.00), ("青岛啤酒500ml", "罐", 6.00),
    ("雪花啤酒勇闯天涯", "瓶", 5.50), ("金龙鱼调和油5L", "桶", 69.90), ("福临门大米10kg", "袋", 59.90),
    ("海天酱油500ml", "瓶", 12.80), ("老干妈风味豆豉", "瓶", 11.50), ("太太乐鸡精200g", "袋", 9.90),
    ("双汇王中王火腿肠", "根", 2.50), ("奥利奥夹心饼干", "盒", 8.80), ("旺旺雪饼", "袋", 12.00),
    ("德芙丝滑牛奶巧克力", "块", 9.50), ("益达无糖口香糖", "瓶", 10.00), ("洽洽香瓜子", "袋", 7.90),
    ("三只松鼠每日坚果", "袋", 5.90), ("良品铺子猪肉脯", "袋", 15.80), ("乐事薯片原味", "袋", 7.50),
    ("卫龙大面筋", "袋", 3.50), ("清风抽纸三层", "包", 4.90), ("心相印卷纸十卷", "提", 29.90),
    ("蓝月亮洗衣液2kg", "瓶", 39.90), ("立白洗洁精1kg", "瓶", 12.90), ("舒肤佳香皂", "块", 5.50),
    ("高露洁牙膏140g", "支", 13.90), ("佳洁士牙刷", "支", 9.90), ("海飞丝洗发水400ml", "瓶", 45.00),
    ("飘柔护发素", "瓶", 29.00), ("南孚五号电池", "粒", 2.50), ("晨光中性笔0.5mm", "支", 2.00),
    ("得力A4复印纸", "包", 28.00), ("鲜鸡蛋", "斤", 6.50), ("红富士苹果", "斤", 7.80),
    ("香蕉", "斤", 3.98), ("西红柿", "斤", 4.50), ("土豆", "斤", 2.20), ("大白菜", "斤", 1.50),
    ("五花肉", "斤", 16.80), ("鲜活草鱼", "斤", 9.90), ("东北大米散装", "斤", 3.20),
    ("白砂糖", "袋", 6.80), ("食用盐400g", "袋", 2.00), ("镇江香醋", "瓶", 8.50),
    ("李锦记蚝油", "瓶", 14.90),
]
FLAVOURS = ["", "原味", "加大装", "家庭装", "经典", "新品", "特惠装", "迷你装"]


def ean13(prefix: str, rng: random.Random) -> str:
    body = prefix + "".join(str(rng.randrange(10)) for _ in range(12 - len(prefix)))
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(body))
    return body + str((10 - total % 10) % 10)


def main(path: str, count: int) -> None:
    rng = random.Random(20261231)
    seen = set()
    lines = ["条码\t品名\t单价\t单位"]
    while len(lines) <= count:
        name, unit, price = rng.choice(GOODS)
        flavour = rng.choice(FLAVOURS)
        code = ean13(rng.choice(["690", "691", "692", "693", "694", "695"]), rng)
        if code in seen:
            continue
        seen.add(code)
        price = round(price * rng.uniform(0.9, 1.2), 1)
        lines.append(f"{code}\t{name}{flavour}\t{price:.2f}\t{unit}")
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode("gbk"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "price-list.txt", int(sys.argv[2]) if len(sys.argv) > 2 else 400)
